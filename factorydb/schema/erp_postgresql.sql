-- A stand-in of the ERP tables the program reads (ErpStore, read only), in the schema infor.
-- Names are unquoted: the program names them INFOR.RELDB, INFOR.RELAB.

CREATE TABLE INFOR.RELDB (
    MNR TEXT,
    ANR TEXT,
    MENG_3 BIGINT,
    MENG_4 BIGINT,
    KOMM TEXT,
    KTXT TEXT,
    SAEXT TEXT
);

CREATE TABLE INFOR.RELAB (
    UTNR TEXT,
    MNR TEXT,
    KTXT TEXT
);
