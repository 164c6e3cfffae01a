; diode sensor
# T[K] V[volt]

   
300 1.0
4.2 2.0
