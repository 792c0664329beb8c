#pragma once

#include <QStringList>

namespace sonelle::tool {

// `tags stream ADDRESS [--seconds N]`: the stream tags of an internet stream as they are
// when it opens and each time they change while it plays for N seconds.
int runStreamTags(const QStringList& args);

}  // namespace sonelle::tool
