#pragma once
// The projects screen lives with its parts in Screens/Projects/.

#include "Screens/Projects/ProjectsView.h"
