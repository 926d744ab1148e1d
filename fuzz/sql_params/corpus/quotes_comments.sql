SELECT * FROM VESPERMALLOW WHERE NAME LIKE '%:not_a_param%' -- :comment
 /* :also */ AND TELNO = :TELNO AND x::int = 1 AND "quoted :q" = :Q2