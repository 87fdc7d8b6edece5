#pragma once
// Hooks for the screenshot tool and the start-up benchmark, switched on by environment variables:
//   LINTREL_EXIT_ON_SIGNIN=1    end the process as soon as the sign-in dialog has been painted
//   LINTREL_SHOT_DIR=<dir>      write signin.png, sign in as a new user "demo", write main.png, start
//                               the tree's first module and write module.png (when it opens), quit
// Without them nothing changes.
namespace lintrel {

class TMainFrm;
void installTestHooks(TMainFrm& main);

}  // namespace lintrel
