// The program's own flow, from start to its end.
#ifndef KAZMAP_EDITOR_MAIN_FLOW_H_
#define KAZMAP_EDITOR_MAIN_FLOW_H_

#include "platform/frame.h"

namespace kazmap::editor {

// The main program. Every way out ends the program through the frame.
void MainFlow(platform::Frame& frame);

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_MAIN_FLOW_H_
