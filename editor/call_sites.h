// The main program's routines that call operations which can fail, as its
// error reports locate them (platform/call_site.h has the rule): module
// "KAZMAP", number 0001, with the line field.
#ifndef KAZMAP_EDITOR_CALL_SITES_H_
#define KAZMAP_EDITOR_CALL_SITES_H_

#include "platform/call_site.h"

namespace kazmap::editor {

inline constexpr platform::ProgramPart kMainProgram{"KAZMAP  ", 0x0001, true};

inline constexpr platform::Routine kMainFlowSite{kMainProgram, "MainFlow"};
inline constexpr platform::Routine kDrawEditingScreenSite{kMainProgram,
                                                          "DrawEditingScreen"};
inline constexpr platform::Routine kCapturePointsSite{kMainProgram,
                                                      "CapturePoints"};
inline constexpr platform::Routine kWriteFlightSpaceFileSite{
    kMainProgram, "WriteFlightSpaceFile"};

inline constexpr platform::Routine kRoutines[] = {
    kMainFlowSite, kDrawEditingScreenSite, kCapturePointsSite,
    kWriteFlightSpaceFileSite};
static_assert(platform::DistinctLocations(kRoutines));

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_CALL_SITES_H_
