; expect: A=55, C=0
; Сумма чисел от 1 до 10 с помощью LOOP
MOV A, 0
MOV C, 10
сумма:
ADD A, C
LOOP сумма
