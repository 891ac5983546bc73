// welcome-screen: the station's welcome picture, FM6126A panel set up.
#include "welcome-screen.h"

int main(int argc, char **argv) {
  return welcome_screen::WelcomeScreenMain(argc, argv, /*set_panel_type=*/true);
}
