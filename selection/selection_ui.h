// What the selection handlers need of the window: the six option menus'
// displayed texts and choices, the tooltips of the diagram-type menu, the
// open-file dialog and the busy cursor. The main window implements it; tests
// drive the real window.
#pragma once

#include <string>
#include <vector>

namespace velorin::selection {

enum class Menu { Sheet, Apex, LeftBase, RightBase, SeriesName, Triplot };

class SelectionUi {
public:
    virtual ~SelectionUi() = default;
    virtual std::string displayedText(Menu menu) const = 0;
    virtual void setDisplayedText(Menu menu, const std::string& text) = 0;
    // Afterwards the menu offers exactly `choices`; its displayed text is untouched.
    virtual void replaceChoices(Menu menu, const std::vector<std::string>& choices) = 0;
    virtual void addTriplotTooltip(const std::string& text) = 0;
    // The toolkit's open-file dialog, modal; "" when cancelled.
    virtual std::string askOpenFileName() = 0;
    // Shown while a workbook is being read.
    virtual void setBusy(bool busy) = 0;
};

}  // namespace velorin::selection
