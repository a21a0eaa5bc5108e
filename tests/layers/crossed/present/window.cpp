// Points up a layer: present sits below the rules.
#include "core/rules/rules.h"
#include "present/view_window.h"
