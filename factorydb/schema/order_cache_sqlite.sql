-- Order cache (SqlServerKiv): one row per order read from the ERP.

CREATE TABLE "tb_TEVARIN" (
    "MNR" TEXT,
    "ANR" TEXT NOT NULL UNIQUE,
    "MENG_1" INTEGER,
    "KOMM" TEXT,
    "Datum" TEXT,
    "KTXT" TEXT,
    "AP" TEXT,
    "Klischee" TEXT,
    "Version" TEXT,
    "Info" TEXT
);
