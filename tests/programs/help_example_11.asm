; expect: screen a single dot at X=40, Y=36 (byte 365 = 80H) that moves with the arrow keys; Esc ends the run (HLT)
; interactive
; Точка, которую двигают стрелками. Запускайте на полной скорости.
; В ячейке 900 хранится X (0..79), в ячейке 901 - Y (0..71)
MOV [900], 40
MOV [901], 36
рисовать:
CALL точка
MOV [D], B
кадр:
IN A, 3DAH
JZ кадр
INT 22
CMP A, 27
JZ конец
CMP A, 37
JZ влево
CMP A, 39
JZ вправо
CMP A, 38
JZ вверх
CMP A, 40
JZ вниз
JP кадр
влево:
MOV A, [900]
CMP A, 0
JZ кадр
CALL стереть
SUB [900], 1
JP рисовать
вправо:
MOV A, [900]
CMP A, 79
JZ кадр
CALL стереть
ADD [900], 1
JP рисовать
вверх:
MOV A, [901]
CMP A, 0
JZ кадр
CALL стереть
SUB [901], 1
JP рисовать
вниз:
MOV A, [901]
CMP A, 71
JZ кадр
CALL стереть
ADD [901], 1
JP рисовать
конец:
HLT
; Подпрограмма «стереть»: гасит байт, в котором стоит точка
стереть:
CALL точка
MOV [D], 0
RET
; Подпрограмма «точка»: по X и Y вычисляет адрес байта (в D) и маску бита (в B)
; адрес = Y*10 + X/8, маска = 128, сдвинутая вправо на (X mod 8)
точка:
MOV A, [901]
MOV D, A
MUL D, 10
MOV A, [900]
DIV A, 8
ADD D, A
MOV A, [900]
MOD A, 8
MOV B, 128
сдвиг:
CMP A, 0
JZ готово
DIV B, 2
SUB A, 1
JP сдвиг
готово:
RET
