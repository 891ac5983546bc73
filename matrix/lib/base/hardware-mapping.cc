// The adapter boards the library knows: which GPIO pin carries which panel
// signal. Rows are selected by name (Framebuffer::InitHardwareMapping).
#include "hardware-mapping.h"

#define GPIO_BIT(b) (static_cast<gpio_bits_t>(1) << (b))
// The six colour pins of a chain that is not wired.
#define NO_CHAIN 0, 0, 0, 0, 0, 0

namespace rgb_matrix {

// Fields per row: name, max_parallel_chains (counted on first selection),
// output_enable, clock, strobe, a..e, then per chain r1 g1 b1 r2 g2 b2.
struct HardwareMapping matrix_hardware_mappings[] = {
    {
        "regular", 0,
        GPIO_BIT(18), GPIO_BIT(17), GPIO_BIT(4),
        GPIO_BIT(22), GPIO_BIT(23), GPIO_BIT(24), GPIO_BIT(25), GPIO_BIT(15),
        GPIO_BIT(11), GPIO_BIT(27), GPIO_BIT(7),
        GPIO_BIT(8), GPIO_BIT(9), GPIO_BIT(10),
        GPIO_BIT(12), GPIO_BIT(5), GPIO_BIT(6),
        GPIO_BIT(19), GPIO_BIT(13), GPIO_BIT(20),
        GPIO_BIT(14), GPIO_BIT(2), GPIO_BIT(3),
        GPIO_BIT(26), GPIO_BIT(16), GPIO_BIT(21),
        NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        // Like "regular", with strobe 26, E 20 and the lower half's red and
        // green on 21 and 19; one chain only.
        "brizel_pinout", 0,
        GPIO_BIT(18), GPIO_BIT(17), GPIO_BIT(26),
        GPIO_BIT(22), GPIO_BIT(23), GPIO_BIT(24), GPIO_BIT(25), GPIO_BIT(20),
        GPIO_BIT(11), GPIO_BIT(27), GPIO_BIT(7),
        GPIO_BIT(21), GPIO_BIT(19), GPIO_BIT(10),
        NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        "adafruit-hat2", 0,
        GPIO_BIT(4), GPIO_BIT(17), GPIO_BIT(21),
        GPIO_BIT(22), GPIO_BIT(26), GPIO_BIT(27), GPIO_BIT(20), GPIO_BIT(24),
        GPIO_BIT(5), GPIO_BIT(13), GPIO_BIT(6),
        GPIO_BIT(12), GPIO_BIT(16), GPIO_BIT(23),
        NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        // Output enable moved to GPIO 18, so the PWM peripheral can time it.
        "adafruit-hat-pwm", 0,
        GPIO_BIT(18), GPIO_BIT(17), GPIO_BIT(21),
        GPIO_BIT(22), GPIO_BIT(26), GPIO_BIT(27), GPIO_BIT(20), GPIO_BIT(24),
        GPIO_BIT(5), GPIO_BIT(13), GPIO_BIT(6),
        GPIO_BIT(12), GPIO_BIT(16), GPIO_BIT(23),
        NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        // The first boards route header pin 13 to GPIO 21, later ones to 27.
        "regular-pi1", 0,
        GPIO_BIT(18), GPIO_BIT(17), GPIO_BIT(4),
        GPIO_BIT(22), GPIO_BIT(23), GPIO_BIT(24), GPIO_BIT(25), GPIO_BIT(15),
        GPIO_BIT(11), GPIO_BIT(27) | GPIO_BIT(21), GPIO_BIT(7),
        GPIO_BIT(8), GPIO_BIT(9), GPIO_BIT(10),
        NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        "classic", 0,
        GPIO_BIT(27), GPIO_BIT(11), GPIO_BIT(4),
        GPIO_BIT(7), GPIO_BIT(8), GPIO_BIT(9), GPIO_BIT(10), 0,
        GPIO_BIT(17), GPIO_BIT(18), GPIO_BIT(22),
        GPIO_BIT(23), GPIO_BIT(24), GPIO_BIT(25),
        GPIO_BIT(12), GPIO_BIT(5), GPIO_BIT(6),
        GPIO_BIT(19), GPIO_BIT(13), GPIO_BIT(20),
        GPIO_BIT(14), GPIO_BIT(2), GPIO_BIT(3),
        GPIO_BIT(15), GPIO_BIT(26), GPIO_BIT(21),
        NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {
        // Header pins 3 and 5 are GPIO 0 and 1 on the first boards, 2 and 3
        // on later ones: drive both.
        "classic-pi1", 0,
        GPIO_BIT(0) | GPIO_BIT(2), GPIO_BIT(1) | GPIO_BIT(3), GPIO_BIT(4),
        GPIO_BIT(7), GPIO_BIT(8), GPIO_BIT(9), GPIO_BIT(10), 0,
        GPIO_BIT(17), GPIO_BIT(18), GPIO_BIT(22),
        GPIO_BIT(23), GPIO_BIT(24), GPIO_BIT(25),
        NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN, NO_CHAIN,
    },
    {},  // End of the table: name NULL.
};

}  // namespace rgb_matrix
