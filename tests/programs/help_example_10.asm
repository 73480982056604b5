; expect: screen digit 0 at column 4 row 4 after counting down 9..0 (about 10 s); B=2FH (47), C=100
; needs: screen refresh (reads port 3DAH) and waits with INT 21
; Обратный отсчёт от 9 до 0, одна цифра в секунду
MOV D, 0404H
MOV A, 2
INT 16
; 39H - код цифры 9
MOV B, 39H
цифра:
MOV A, 10
INT 16
; Ждём следующего кадра, чтобы цифра появилась на экране до паузы
IN A, 3DAH
кадр:
IN A, 3DAH
JZ кадр
; Пауза 100 сотых = 1 секунда
MOV A, 86H
MOV C, 100
INT 21
SUB B, 1
; 2FH - код символа перед цифрой 0
CMP B, 2FH
JNZ цифра
