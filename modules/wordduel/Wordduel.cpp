// The module's entry point: one duel window per library, raised on a repeated start.
#include "ChildUnit.h"
#include "FormShow.h"

namespace qv::wordduel {
qv::shared::ModuleWindow<TChildFrm> ChildFrm;
}

extern "C" bool pFormShow(void*, TRSystems systems) { return qv::shared::FormShow(qv::wordduel::ChildFrm, systems); }
