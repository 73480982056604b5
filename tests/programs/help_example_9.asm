; expect: A=48 ((6+2)*(9-12/4)), B=6, C=3, SP=1000
; Решение задания вида «(6+2)*(9-12/4), результат в A, подпрограмм: 2»
CALL сумма
CALL разность
MUL A, B
HLT
сумма:
MOV A, 6
ADD A, 2
RET
разность:
MOV C, 12
DIV C, 4
MOV B, 9
SUB B, C
RET
