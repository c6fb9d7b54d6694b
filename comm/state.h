// State records of communications and the local console.
#pragma once

#include "comm/local_state.h"
#include "comm/serial_state.h"
