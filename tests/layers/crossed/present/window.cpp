// Points up a layer: present sits below the rules.
#include "rules/rules.h"
#include "present/view_window.h"
