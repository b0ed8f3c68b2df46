// For tests only: fault injection in the DOS layer of a session, switched
// on by the environment and off (nothing attached) without it.
//
//   QUIB_TEST_DISK_STEPS=FILE     each step that changes a drive appends a
//                                 line "N NAME" to FILE as it happens
//   QUIB_TEST_KILL_AFTER_STEP=N   the session kills itself (SIGKILL) right
//                                 after its Nth such step
//
// Tests kill sessions at every point of a save this way and check what the
// next start finds.
#pragma once

namespace pc {
class Dos;
}

namespace host {

void AttachTestFaults(pc::Dos& dos);

}  // namespace host
