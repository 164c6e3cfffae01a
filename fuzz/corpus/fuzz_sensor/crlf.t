4.2	1.626
77.35 1.0233
300 0.5192 trailing text
bad line
