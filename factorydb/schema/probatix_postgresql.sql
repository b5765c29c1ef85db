-- Test-system store (ProbatixDatenbank): operators, login statistics and label definitions.

CREATE TABLE "UserList" (
    "UserID" TEXT,
    "VorName" TEXT,
    "NachName" TEXT,
    "BerModus" TEXT,
    "UserPW" TEXT
);

CREATE TABLE "LoginStatistik" (
    "UserID" TEXT,
    "Name" TEXT,
    "UserPW" TEXT,
    "BerModus" TEXT,
    "Datum" TIMESTAMP,
    "PC" TEXT,
    "Bemerkung" TEXT
);

CREATE TABLE "L_Definition" (
    "L_Typ" INTEGER,
    "DruckerTyp" INTEGER,
    "L_Reihenfolge" INTEGER,
    "L_Commands" TEXT,
    "L_Var_Kenner" TEXT
);

CREATE TABLE "L_Typ_Kenner_REF" (
    "L_Typ" INTEGER,
    "L_Var_Kenner" DOUBLE PRECISION,
    "Index" INTEGER,
    "TNRn" TEXT,
    "L_Var_Text" TEXT
);

CREATE TABLE "L_Var_Kenner_Def" (
    "L_Var_Kenner" DOUBLE PRECISION,
    "L_Var_Beschreibung" TEXT
);
