#pragma once

namespace nolvar {

// What the quick-ask controller asks of the floating panel; the panel controller is the real one, tests
// give their own.
class PanelPort {
public:
    virtual ~PanelPort() = default;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

} // namespace nolvar
