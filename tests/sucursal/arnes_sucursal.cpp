// The headless GUI harness of the screen tests and its drawing probes,
// built into this program too.
#include "ui/arnes.cpp"
#include "ui/widgets_comun.cpp"
