#pragma once

namespace nolvar {

// The kinds by which the widget executable names its widgets and by which the app asks for reloads.
namespace WidgetKind {
inline constexpr char ask[] = "com.tesquaar.app.ask";
inline constexpr char tasks[] = "com.tesquaar.app.tasks";
inline constexpr char brain[] = "com.tesquaar.app.brain";
inline constexpr char comingUp[] = "com.tesquaar.app.coming-up";
} // namespace WidgetKind

} // namespace nolvar
