#include "run_state.h"

namespace velkor {

bool dofile = false;
int start_no = 1;

}  // namespace velkor
