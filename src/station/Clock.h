#pragma once
// The station's clock: seconds on a steady clock, for the cards' timings.

namespace station {

double SteadySeconds();

}  // namespace station
