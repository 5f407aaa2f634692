#include "FxPlug/FxPrincipal.h"

int main() {
    FxPrincipal::startServicePrincipal();
    return 0;
}
