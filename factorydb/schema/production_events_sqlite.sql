-- Production event store on SQLite (Production_Events.mdb): one state row per PC, one row per event.
CREATE TABLE "pc_states" (
    "pc_network_name" TEXT NOT NULL UNIQUE,
    "pc_user_name" TEXT,
    "pc_last_update" TEXT,
    "prog_version" TEXT,
    "prog_state" INTEGER,
    "order_user" TEXT,
    "order_prog_box" INTEGER,
    "order_number" TEXT,
    "order_count_max" INTEGER,
    "order_count_done" INTEGER,
    "module_number" TEXT,
    "module_name" TEXT,
    "module_sw_version" TEXT
);
CREATE TABLE "pc_logs" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "pc_network_name" TEXT,
    "pc_user_name" TEXT,
    "pc_last_update" TEXT,
    "prog_version" TEXT,
    "prog_state" INTEGER,
    "order_user" TEXT,
    "order_prog_box" INTEGER,
    "order_number" TEXT,
    "order_count_max" INTEGER,
    "order_count_done" INTEGER,
    "module_number" TEXT,
    "module_name" TEXT,
    "module_sw_version" TEXT,
    "log_category" INTEGER,
    "log_type" INTEGER,
    "log_title" TEXT,
    "log_text" TEXT
);
