#pragma once

namespace sonelle {

// Makes every tab bar of the process appear to assistive technologies as a page-tab list
// whose tabs say which one is selected (selectable, and selected for the current tab)
// and are pressed through their action like a click. Call once the application object
// exists, on the window thread; later calls do nothing.
void installAccessibleTabBar();

}  // namespace sonelle
