// welcome-screen-plain: the welcome picture without asking for a panel type.
#include "welcome-screen.h"

int main(int argc, char **argv) {
  return welcome_screen::WelcomeScreenMain(argc, argv,
                                           /*set_panel_type=*/false);
}
