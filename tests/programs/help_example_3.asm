; expect: screen horizontal line across the whole width at pixel row 36 (bytes 360..369 = FFH); C=0, D=370
; Горизонтальная линия через весь экран на строке пикселей 36
; Строка 36 начинается с байта 36*10 = 360
MOV D, 360
; В строке 10 байтов, повторяем 10 раз
MOV C, 10
линия: MOV [D], 0FFH
ADD D, 1
LOOP линия
