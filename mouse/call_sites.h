// The mouse module's routines, as its error reports locate them
// (platform/call_site.h has the rule): module "mouse", number 0002,
// without the line field.
#ifndef KAZMAP_MOUSE_CALL_SITES_H_
#define KAZMAP_MOUSE_CALL_SITES_H_

#include "platform/call_site.h"

namespace kazmap::mouse {

// The trailing blanks fill the name to eight characters and appear in the report as they stand,
// before "at address". The number is printed as the first half of each location, 0002.
inline constexpr platform::ProgramPart kMouseModulePart{"mouse   ", 0x0002,
                                                        false};

// The part and the quoted name are all that is given here, and mouse_module_test.cpp pins the
// location that results, 0002:3C93. Changing the string can therefore change what users see in a
// report.
inline constexpr platform::Routine kMouseResetSite{kMouseModulePart,
                                                   "MouseReset"};
inline constexpr platform::Routine kMouseShowSite{kMouseModulePart,
                                                  "MouseShow"};
inline constexpr platform::Routine kMouseHideSite{kMouseModulePart,
                                                  "MouseHide"};
inline constexpr platform::Routine kMouseStatusSite{kMouseModulePart,
                                                    "MouseStatus"};
inline constexpr platform::Routine kMouseSetPosSite{kMouseModulePart,
                                                    "MouseSetPos"};
inline constexpr platform::Routine kMouseRangeSite{kMouseModulePart,
                                                   "MouseRange"};
inline constexpr platform::Routine kMousePressInfoSite{kMouseModulePart,
                                                       "MousePressInfo"};
inline constexpr platform::Routine kMouseReleaseInfoSite{kMouseModulePart,
                                                         "MouseReleaseInfo"};
inline constexpr platform::Routine kMouseTextCursorSite{kMouseModulePart,
                                                        "MouseTextCursor"};

// The check below covers only what is listed, so a new routine's site has to be added here too.
inline constexpr platform::Routine kRoutines[] = {
    kMouseResetSite,     kMouseShowSite,        kMouseHideSite,
    kMouseStatusSite,    kMouseSetPosSite,      kMouseRangeSite,
    kMousePressInfoSite, kMouseReleaseInfoSite, kMouseTextCursorSite};
// Stops the build if two routines would share a location, since a report could then no longer tell
// which of them failed.
static_assert(platform::DistinctLocations(kRoutines));

}  // namespace kazmap::mouse

#endif  // KAZMAP_MOUSE_CALL_SITES_H_
