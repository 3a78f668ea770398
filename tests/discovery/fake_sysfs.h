#pragma once
#include "sim/usb_tree.h"

// The tests' USB device trees are the simulator's.
using FakeSysfs = sim::UsbTree;
