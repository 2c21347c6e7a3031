// The headless GUI harness of the screen tests, built into this program too.
#include "ui/arnes.cpp"
