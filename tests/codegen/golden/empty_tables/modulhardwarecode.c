int hw(void) { int DIN_1 = 1; return DIN_1; }


void adc_mux(void) {}


void hw_timer(void) {}


void hw_sleep(void) {}


int hw_init(void) { int din_1 = 0; return (din_1); }
