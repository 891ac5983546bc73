// boot-splash: shows a picture at boot with a split-reveal animation.
#include "boot-splash.h"

int main(int argc, char **argv) {
  return boot_splash::BootSplashMain(argc, argv);
}
