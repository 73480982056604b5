; expect: A=7, B=5, SP=1000
; Меняем местами значения A и B через стек
MOV A, 5
MOV B, 7
PUSH A
PUSH B
POP A
POP B
