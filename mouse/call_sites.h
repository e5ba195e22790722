// The mouse module's routines, as its error reports locate them
// (platform/call_site.h has the rule): module "mouse", number 0002,
// without the line field.
#ifndef KAZMAP_MOUSE_CALL_SITES_H_
#define KAZMAP_MOUSE_CALL_SITES_H_

#include "platform/call_site.h"

namespace kazmap::mouse {

inline constexpr platform::ProgramPart kMouseModulePart{"mouse   ", 0x0002,
                                                        false};

inline constexpr platform::CallSite kMouseResetSite{kMouseModulePart,
                                                    "MouseReset"};
inline constexpr platform::CallSite kMouseShowSite{kMouseModulePart,
                                                   "MouseShow"};
inline constexpr platform::CallSite kMouseHideSite{kMouseModulePart,
                                                   "MouseHide"};
inline constexpr platform::CallSite kMouseStatusSite{kMouseModulePart,
                                                     "MouseStatus"};
inline constexpr platform::CallSite kMouseSetPosSite{kMouseModulePart,
                                                     "MouseSetPos"};
inline constexpr platform::CallSite kMouseRangeSite{kMouseModulePart,
                                                    "MouseRange"};
inline constexpr platform::CallSite kMousePressInfoSite{kMouseModulePart,
                                                        "MousePressInfo"};
inline constexpr platform::CallSite kMouseReleaseInfoSite{kMouseModulePart,
                                                          "MouseReleaseInfo"};
inline constexpr platform::CallSite kMouseTextCursorSite{kMouseModulePart,
                                                         "MouseTextCursor"};

inline constexpr platform::CallSite kCallSites[] = {
    kMouseResetSite,     kMouseShowSite,        kMouseHideSite,
    kMouseStatusSite,    kMouseSetPosSite,      kMouseRangeSite,
    kMousePressInfoSite, kMouseReleaseInfoSite, kMouseTextCursorSite};
static_assert(platform::DistinctLocations(kCallSites));

}  // namespace kazmap::mouse

#endif  // KAZMAP_MOUSE_CALL_SITES_H_
