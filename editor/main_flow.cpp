#include "editor/main_flow.h"

namespace kazmap::editor {

void MainFlow(platform::Frame& frame) { frame.runtime.EndProgram(); }

}  // namespace kazmap::editor
