// The module's entry point: one drill window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::learn {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::learn::ChildFrm, systems); }
