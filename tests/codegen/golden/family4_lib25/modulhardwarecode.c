int hw(void) { int Start_Button = 1; return Start_Button; }


void adc_mux(void) {}


void hw_timer(void) {}


void hw_sleep(void) {}


int hw_init(void) { int Start_Button = 0; return (Start_Button); }
