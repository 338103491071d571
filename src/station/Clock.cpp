#include "station/Clock.h"

#include <chrono>

namespace station {

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace station
