/*
 * Builds one mode's container with its two panes and bar, then hands them to a splitter that
 * reports finished drags.
 */
#include "ui/main/mode_pane.h"

#include "ui/main/picture_box.h"

#include <QWidget>

namespace sonelle {

ModePane::~ModePane() = default;

// Members initialise in declaration order, so m_container must stay declared first: the other
// three take it as their parent.
ModePane::ModePane(QWidget* window, Names names, QObject* parent)
    : QObject(parent),
      m_container(makePictureBox(window, names.container)),
      m_left(makePictureBox(m_container, names.left)),
      m_bar(makePictureBox(m_container, names.bar)),
      m_right(makePictureBox(m_container, names.right))
{
    m_bar->setAccessibleName(QStringLiteral("分隔線"));
}

void ModePane::createSplitter(int limit, int startLeft)
{
    m_splitter.setMax(limit);
    m_splitter.SetControls(m_container, m_left, m_right, m_bar, startLeft);
    connect(&m_splitter, &clsSplitter::DragEnd, this, &ModePane::dragEnded);
}

int ModePane::barLeft() const
{
    return m_bar->x();
}

}  // namespace sonelle
