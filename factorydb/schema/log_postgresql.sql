-- Run log: test runs and programming runs (Baugruppen), software data (SWDaten), scanned codes (HWDaten).

CREATE TABLE "Baugruppen" (
    "TNR" TEXT,
    "ANR" TEXT,
    "TestArt" TEXT,
    "IDNR" INTEGER,
    "TraceID" INTEGER,
    "Retest" INTEGER,
    "Stueck" INTEGER,
    "Pruefdatum" TIMESTAMP,
    "KWCode" TEXT,
    "HWVersion" TEXT,
    "ProgVersion" TEXT,
    "TestTime" INTEGER,
    "TestSystem" TEXT,
    "UUTsTest" INTEGER,
    "Operator" TEXT,
    "Info" TEXT
);

CREATE TABLE "SWDaten" (
    "TNR" TEXT,
    "ANR" TEXT,
    "TestArt" TEXT,
    "WertName" TEXT,
    "Wert" TEXT,
    "Datum" TIMESTAMP,
    "Aenderung" INTEGER
);

CREATE TABLE "HWDaten" (
    "TNR" TEXT,
    "ANR" TEXT,
    "TestArt" TEXT,
    "IDNR" INTEGER,
    "Retest" INTEGER,
    "Messung" TEXT,
    "Messwert" TEXT,
    "Einheit" TEXT
);

CREATE INDEX "Baugruppen_TNR_IDNR" ON "Baugruppen" ("TNR", "IDNR");
CREATE INDEX "Baugruppen_TNR_ANR" ON "Baugruppen" ("TNR", "ANR");
CREATE INDEX "SWDaten_TNR_ANR_Aenderung" ON "SWDaten" ("TNR", "ANR", "Aenderung");
CREATE INDEX "SWDaten_WertName_Wert" ON "SWDaten" ("WertName", "Wert");
CREATE INDEX "HWDaten_TNR_IDNR" ON "HWDaten" ("TNR", "IDNR");
