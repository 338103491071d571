#pragma once
// The demo's answers for a run without a person at the screen: each box goes to the trace
// output and is answered OK without being shown; the date question gets `dateAnswer`, a
// question Yes (the close that asked it was meant).

#include "qt/QtMainWindow.h"

namespace demo {

ModalStandIn AutoAnswers(bool dateAnswer);

}  // namespace demo
