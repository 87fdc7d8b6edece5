// The module's entry point: one sentence window per library, raised on a repeated start; every start
// resets the counters and the lesson.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::sentence {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) {
    return qv::shared::FormShow<qv::sentence::TChildFrm>(qv::sentence::ChildFrm, systems,
                                                         [](qv::sentence::TChildFrm& w) { w.ResetOnEntry(); });
}
