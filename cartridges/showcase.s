| The showcase cartridge: a small game scene that works the console's units
| together the way a game does (all but the DSP and sound, which the
| emulator leaves out).
|
| - The main loop runs once per vertical blank; Tom's timer interrupt, four
|   times a second, blinks a lamp (a palette entry) and counts the clock.
| - The object list (two BRANCH objects, bitmaps of 1, 4, 8 and 16 bits with
|   palettes and transparency, a scaled bitmap) is built anew each frame.
| - The blitter clears a 16-bit canvas, draws Gouraud-shaded bars into it
|   and copies a ball into it with intensity shading and transparency.
| - The GPU draws moving rings into an 8-bit bitmap; the 68000 starts it
|   through its PC and CTRL and waits for GO to clear.
| - The stick moves the ship, A changes the colour scheme (kept in the
|   EEPROM), B changes the size of the scaled ball, START pauses.
| Everything the picture shows is drawn into a back buffer while the
| second core draws the front one; the list pointer swaps them.

| ---- Console registers ----
	.equ	OLP_LOW,	0xF00020
	.equ	OLP_HIGH,	0xF00022
	.equ	VMODE,		0xF00028
	.equ	VBB,		0xF00040
	.equ	VDE,		0xF00048
	.equ	PIT_LOW,	0xF00050	| writing it (re)starts the timer
	.equ	PIT_HIGH,	0xF00052
	.equ	BG,		0xF0005A
	.equ	INT1,		0xF000E0	| write: enables; read: latches
	.equ	INT_CLEAR,	0xF000E2
	.equ	CLUT,		0xF00400
	.equ	GPU_PC,		0xF02110
	.equ	GPU_CTRL,	0xF02114
	.equ	GPU_RAM,	0xF03000
	.equ	GPU_PARAMS,	0xF03F00	| destination, phase
	.equ	BLITTER,	0xF02200
	.equ	JOYSTICK,	0xF14000
	.equ	JOYBUTS,	0xF14002
	.equ	EEPROM_DATA,	0xF14800	| write: data bit and clock; read: clock
	.equ	EEPROM_SELECT,	0xF15000	| read: chip select

| Blitter register offsets.
	.equ	A1_BASE,	0x00
	.equ	A1_FLAGS,	0x04
	.equ	A1_PIXEL,	0x0C
	.equ	A1_STEP,	0x10
	.equ	A2_BASE,	0x24
	.equ	A2_FLAGS,	0x28
	.equ	A2_PIXEL,	0x30
	.equ	A2_STEP,	0x34
	.equ	B_CMD,		0x38
	.equ	B_COUNT,	0x3C
	.equ	B_PATD,		0x68
	.equ	B_IINC,		0x70
	.equ	B_I3,		0x7C

| Window flags: 16 bits per pixel, widths 128 and 16, phrase or pixel steps.
	.equ	CANVAS_PHRASES,	0x00003820
	.equ	CANVAS_PIXELS,	0x00013820
	.equ	BALL_PIXELS,	0x00012020
| Commands: the logic function "source" with pattern, Gouraud, source and
| shading bits.
	.equ	LFU_S,		0x01800000
	.equ	SRCEN,		0x00000001
	.equ	UPDA1,		0x00000200
	.equ	UPDA2,		0x00000400
	.equ	GOURD,		0x00001000
	.equ	PATDSEL,	0x00010000
	.equ	DCOMPEN,	0x08000000
	.equ	SRCSHADE,	0x40000000

| ---- Main RAM ----
	.equ	VARS,		0x000800
	.equ	VBL_COUNT,	VARS + 0x00	| long, vertical blanks seen
	.equ	TICKS,		VARS + 0x04	| word, timer interrupts seen
	.equ	PHASE,		VARS + 0x06	| word, animation time (stops in pause)
	.equ	PREVIOUS,	VARS + 0x08	| word, buttons held last frame
	.equ	PAUSED,		VARS + 0x0A	| word
	.equ	SCHEME,		VARS + 0x0C	| word, 0 to 7, kept in the EEPROM
	.equ	BIG_BALL,	VARS + 0x0E	| word
	.equ	SHIP_X,		VARS + 0x10	| word, screen column
	.equ	SHIP_Y,		VARS + 0x12	| word, screen line
	.equ	BALL_X,		VARS + 0x14	| word, canvas column
	.equ	BALL_Y,		VARS + 0x16
	.equ	BALL_DX,	VARS + 0x18
	.equ	BALL_DY,	VARS + 0x1A
	.equ	BACK,		VARS + 0x1C	| word, 0 or 16: the buffer set drawn into
	.equ	VARS_END,	VARS + 0x20

	.equ	LIST_A,		0x001000
	.equ	LIST_B,		0x001100
	.equ	CANVAS_A,	0x010000	| 128 x 96, 16 bits
	.equ	CANVAS_B,	0x016000
	.equ	RINGS_A,	0x020000	| 96 x 64, 8 bits
	.equ	RINGS_B,	0x022000
	.equ	HUD_A,		0x024000	| 64 x 8, 1 bit
	.equ	HUD_B,		0x024100
	.equ	LAMP,		0x024200	| 64 x 8, 1 bit
	.equ	SHIP,		0x024400	| 16 x 16, 4 bits
	.equ	BALL,		0x024800	| 16 x 16, 16 bits

| ---- The screen ----
| Line-buffer x of screen column 0, and the half-line of screen line 0.
	.equ	X_ORIGIN,	28
	.equ	Y_ORIGIN,	66
	.equ	HUD_LINES,	16		| lines above the playfield
	.equ	PLAY_LINES,	200		| lines below it are empty
	.equ	CANVAS_X,	16
	.equ	CANVAS_Y,	24
	.equ	RINGS_X,	176
	.equ	RINGS_Y,	24
	.equ	BALL_CENTRE_X,	224
	.equ	BALL_CENTRE_Y,	150
	.equ	SHIP_START_X,	72
	.equ	SHIP_START_Y,	160

| Palette entries.
	.equ	TEXT_ENTRY,	3		| 1-bit HUD digits, INDEX 1
	.equ	LAMP_ENTRY,	5		| 1-bit lamp, INDEX 2
	.equ	SHIP_ENTRIES,	16		| 4-bit ship, INDEX 8
	.equ	RING_ENTRIES,	64		| 8-bit rings use 64 to 127

| CrY colours: colour byte, intensity byte.
	.equ	BACKGROUND,	0x0030
	.equ	CANVAS_FILL,	0x0818

	.equ	EEPROM_MAGIC,	0x5A00

	.include "object_list.inc"

| Offsets in a list of the fields the 68000 sets each frame.
	.equ	BALL_OBJECT,	0x30
	.equ	SHIP_OBJECT,	0x50
	.equ	LIST_BYTES,	0xB0

| One object list, for one buffer set.
	.macro	object_list	list, canvas, rings, hud
	| + 0x00: lines of the HUD go to its objects
	branch	Y_ORIGIN + 2 * HUD_LINES, 1, \list + 0x80
	| + 0x08: lines below the playfield stop here
	branch	Y_ORIGIN + 2 * PLAY_LINES, 2, \list + 0x78
	| + 0x10: the canvas the blitter draws
	phrase1	0, Y_ORIGIN + 2 * CANVAS_Y, 96, \list + 0x20, \canvas
	phrase2	X_ORIGIN + CANVAS_X, 4, 1, 32, 32, 0, 0
	| + 0x20: the rings the GPU draws
	phrase1	0, Y_ORIGIN + 2 * RINGS_Y, 64, \list + 0x30, \rings
	phrase2	X_ORIGIN + RINGS_X, 3, 1, 12, 12, 0, 0
	| + 0x30: the ball, scaled; position and scale set each frame
	phrase1	1, 0, 16, \list + 0x50, BALL
	phrase2	0, 4, 1, 4, 4, 1, 0
	phrase3	32, 32, 0
	.long	0, 0
	| + 0x50: the ship, 0 transparent; position set each frame
	phrase1	0, 0, 16, \list + 0x78, SHIP
	phrase2	0, 2, 1, 1, 1, 1, 8
	.long	0, 0, 0, 0
	.long	0, 0
	| + 0x78
	stop
	| + 0x80: the HUD digits
	phrase1	0, Y_ORIGIN + 8, 8, \list + 0x90, \hud
	phrase2	X_ORIGIN + 8, 0, 1, 1, 1, 1, 1
	| + 0x90: the lamp
	phrase1	0, Y_ORIGIN + 8, 8, \list + 0x78, LAMP
	phrase2	X_ORIGIN + 304, 0, 1, 1, 1, 1, 2
	| + 0xA0
	.long	0, 0, 0, 0
	.endm

	.text
	.globl	start
	.org	0x2000
start:
	move.w	#0x2700, %sr
	lea	0x1FFFF0, %sp
	move.l	#interrupt, 0x100		| level 2 arrives with vector 64

	lea	VARS, %a0
	moveq	#(VARS_END - VARS) / 2 - 1, %d0
1:	clr.w	(%a0)+
	dbra	%d0, 1b
	move.w	#SHIP_START_X, SHIP_X
	move.w	#SHIP_START_Y, SHIP_Y
	move.w	#8, BALL_X
	move.w	#20, BALL_Y
	move.w	#2, BALL_DX
	move.w	#1, BALL_DY
	move.w	#0x7F, PREVIOUS			| held at start-up: no press yet

	| The bitmaps that never change.
	lea	ship(%pc), %a0
	lea	SHIP, %a1
	moveq	#128 / 4 - 1, %d0
2:	move.l	(%a0)+, (%a1)+
	dbra	%d0, 2b
	lea	ball(%pc), %a0
	lea	BALL, %a1
	move.w	#512 / 4 - 1, %d0
3:	move.l	(%a0)+, (%a1)+
	dbra	%d0, 3b
	lea	lamp_shape(%pc), %a0
	lea	LAMP, %a1
	moveq	#7, %d0
4:	moveq	#0, %d1				| 8 pixels, then 56 blank
	move.b	(%a0)+, %d1
	ror.l	#8, %d1
	move.l	%d1, (%a1)+
	clr.l	(%a1)+
	dbra	%d0, 4b

	| The GPU program into its local RAM.
	lea	gpu_program(%pc), %a0
	lea	GPU_RAM, %a1
	move.w	#(gpu_program_end - gpu_program) / 2 - 1, %d0
5:	move.w	(%a0)+, (%a1)+
	dbra	%d0, 5b

	| The colour scheme the player chose last time.
	moveq	#0, %d0
	bsr	eeprom_read
	move.w	%d0, %d1
	and.w	#0xFF00, %d1
	cmp.w	#EEPROM_MAGIC, %d1
	bne.s	6f
	and.w	#7, %d0
	move.w	%d0, SCHEME
6:
	bsr	fixed_palette
	bsr	scheme_palette

	| Both buffer sets drawn once; the second one is shown first.
	bsr	draw_frame
	bsr	draw_frame

	move.w	#BACKGROUND, BG
	move.w	#600, VBB
	move.w	#600, VDE			| 239 lines
	move.w	#0x0081, VMODE			| CrY with background
	move.w	#4000, PIT_HIGH			| a quarter of a second:
	move.w	#1662, PIT_LOW			| 6,648,000 timer units
	move.w	#9, INT1			| vertical blank and timer
	move.w	#0x2000, %sr

main_loop:
	move.l	VBL_COUNT, %d0
7:	cmp.l	VBL_COUNT, %d0
	beq.s	7b
	bsr	read_buttons
	bsr	update
	bsr	draw_frame
	bra.s	main_loop

| Level 2: the vertical blank counts frames; the timer blinks the lamp and
| counts quarter seconds.
interrupt:
	movem.l	%d0-%d1, -(%sp)
	move.w	INT1, %d0			| the latches
	move.w	#0, INT_CLEAR
	btst	#0, %d0
	beq.s	1f
	addq.l	#1, VBL_COUNT
1:	btst	#3, %d0
	beq.s	2f
	addq.w	#1, TICKS
	move.w	#0xF0FF, %d1			| lamp on: bright red
	btst	#0, TICKS + 1
	beq.s	3f
	move.w	#0xF028, %d1			| lamp off: dark red
3:	move.w	%d1, CLUT + 2 * LAMP_ENTRY
2:	movem.l	(%sp)+, %d0-%d1
	rte

| Buttons held, as bits: 0 up, 1 down, 2 left, 3 right, 4 A, 5 B, 6 START.
| d2 gets the buttons pressed since the last call.
read_buttons:
	move.w	#0xFFFE, JOYSTICK		| row 0: stick, B
	move.w	JOYSTICK, %d0
	not.w	%d0
	lsr.w	#8, %d0
	and.w	#0x0F, %d0
	move.w	JOYBUTS, %d1
	btst	#1, %d1
	bne.s	1f
	bset	#5, %d0
1:	move.w	#0xFFFB, JOYSTICK		| row 2: A
	move.w	JOYBUTS, %d1
	btst	#1, %d1
	bne.s	2f
	bset	#4, %d0
2:	move.w	#0xFFF7, JOYSTICK		| row 3: START
	move.w	JOYBUTS, %d1
	btst	#1, %d1
	bne.s	3f
	bset	#6, %d0
3:	move.w	PREVIOUS, %d2
	not.w	%d2
	and.w	%d0, %d2
	move.w	%d0, PREVIOUS
	rts

| The game's state, from the buttons in d0 and d2.
update:
	btst	#6, %d2
	beq.s	1f
	eor.w	#1, PAUSED
1:	btst	#4, %d2
	beq.s	2f
	move.w	SCHEME, %d1
	addq.w	#1, %d1
	and.w	#7, %d1
	move.w	%d1, SCHEME
	movem.l	%d0/%d2, -(%sp)
	bsr	scheme_palette
	moveq	#0, %d0
	move.w	SCHEME, %d1
	or.w	#EEPROM_MAGIC, %d1
	bsr	eeprom_write
	movem.l	(%sp)+, %d0/%d2
2:	btst	#5, %d2
	beq.s	3f
	eor.w	#1, BIG_BALL
3:	tst.w	PAUSED
	bne	9f
	addq.w	#1, PHASE

	| The ship: 2 pixels a frame, kept inside the playfield.
	move.w	SHIP_X, %d1
	btst	#2, %d0
	beq.s	4f
	subq.w	#2, %d1
4:	btst	#3, %d0
	beq.s	5f
	addq.w	#2, %d1
5:	move.w	#0, %d3
	move.w	#320 - 16, %d4
	bsr	clamp
	move.w	%d1, SHIP_X
	move.w	SHIP_Y, %d1
	btst	#0, %d0
	beq.s	6f
	subq.w	#2, %d1
6:	btst	#1, %d0
	beq.s	7f
	addq.w	#2, %d1
7:	move.w	#HUD_LINES, %d3
	move.w	#PLAY_LINES - 16, %d4
	bsr	clamp
	move.w	%d1, SHIP_Y

	| The ball bounces inside the canvas.
	lea	BALL_X, %a0
	move.w	#128 - 16, %d4
	bsr	bounce
	lea	BALL_Y, %a0
	move.w	#96 - 16, %d4
	bsr	bounce
9:	rts

| d1 limited to d3 .. d4.
clamp:
	cmp.w	%d3, %d1
	bge.s	1f
	move.w	%d3, %d1
1:	cmp.w	%d4, %d1
	ble.s	2f
	move.w	%d4, %d1
2:	rts

| The coordinate at (a0) moves by its speed at (a0 + 4) within 0 .. d4.
bounce:
	move.w	(%a0), %d1
	add.w	4(%a0), %d1
	bmi.s	1f
	cmp.w	%d4, %d1
	ble.s	2f
1:	neg.w	4(%a0)
	move.w	(%a0), %d1
2:	move.w	%d1, (%a0)
	rts

| Draws the back buffer set and shows it.
draw_frame:
	lea	buffer_sets(%pc), %a5
	add.w	BACK, %a5			| list, canvas, rings, HUD

	| The GPU draws the rings while the blitter and the 68000 work.
	move.l	8(%a5), GPU_PARAMS
	moveq	#0, %d0
	move.w	PHASE, %d0
	move.l	%d0, GPU_PARAMS + 4
	move.l	#GPU_RAM, GPU_PC
	move.l	#1, GPU_CTRL			| GO

	bsr	draw_canvas
	bsr	draw_hud
	bsr	build_list

1:	move.w	GPU_CTRL + 2, %d0		| wait for GO to clear
	btst	#0, %d0
	bne.s	1b

	move.l	(%a5), %d0			| show it
	move.w	%d0, OLP_LOW
	swap	%d0
	move.w	%d0, OLP_HIGH
	eor.w	#16, BACK
	rts

| The canvas: cleared, six Gouraud-shaded bars, the ball with its shade.
draw_canvas:
	lea	BLITTER, %a0
	move.l	4(%a5), A1_BASE(%a0)
	move.l	#CANVAS_PHRASES, A1_FLAGS(%a0)
	move.l	#0, A1_PIXEL(%a0)
	move.l	#0x0001FF80, A1_STEP(%a0)	| next line: x - 128, y + 1
	move.l	#(96 << 16) + 128, B_COUNT(%a0)
	move.l	#(CANVAS_FILL << 16) + CANVAS_FILL, B_PATD(%a0)
	move.l	#(CANVAS_FILL << 16) + CANVAS_FILL, B_PATD + 4(%a0)
	move.l	#PATDSEL + UPDA1 + LFU_S, B_CMD(%a0)

	| Bars: one command per line, the intensity rising along it.
	move.l	#CANVAS_PIXELS, A1_FLAGS(%a0)
	move.l	#(1 << 16) + 112, B_COUNT(%a0)
	move.l	#0x00020000, B_IINC(%a0)
	lea	sine(%pc), %a1
	lea	scheme_colours(%pc), %a2
	moveq	#0, %d4				| bar
1:	move.w	SCHEME, %d0			| colour (scheme + bar) mod 8
	add.w	%d4, %d0
	and.w	#7, %d0
	moveq	#0, %d1
	move.b	0(%a2, %d0.w), %d1
	lsl.w	#8, %d1
	move.w	%d1, B_PATD + 6(%a0)
	move.w	PHASE, %d0			| line 8 + 13 bar + wave
	add.w	%d0, %d0
	move.w	%d4, %d1
	lsl.w	#3, %d1
	add.w	%d1, %d0
	and.w	#63, %d0
	move.b	0(%a1, %d0.w), %d5
	ext.w	%d5
	asr.w	#2, %d5
	add.w	#8, %d5
	move.w	%d4, %d1
	mulu	#13, %d1
	add.w	%d1, %d5
	moveq	#0, %d3				| line of the bar
2:	move.w	%d5, %d1
	add.w	%d3, %d1
	swap	%d1
	move.w	#8, %d1
	move.l	%d1, A1_PIXEL(%a0)
	move.w	%d3, %d1			| brighter in the middle lines
	subq.w	#4, %d1
	bpl.s	3f
	not.w	%d1
3:	lsl.w	#4, %d1
	neg.w	%d1
	add.w	#0x50, %d1
	swap	%d1
	clr.w	%d1
	move.l	%d1, B_I3(%a0)
	move.l	#PATDSEL + GOURD + LFU_S, B_CMD(%a0)
	addq.w	#1, %d3
	cmp.w	#8, %d3
	bne.s	2b
	addq.w	#1, %d4
	cmp.w	#6, %d4
	bne.s	1b

	| The ball: 0 stays transparent; its intensity swings with the phase.
	move.w	BALL_Y, %d1
	swap	%d1
	move.w	BALL_X, %d1
	move.l	%d1, A1_PIXEL(%a0)
	move.l	#0x0001FFF0, A1_STEP(%a0)	| next line: x - 16, y + 1
	move.l	#BALL, A2_BASE(%a0)
	move.l	#BALL_PIXELS, A2_FLAGS(%a0)
	move.l	#0, A2_PIXEL(%a0)
	move.l	#0x0001FFF0, A2_STEP(%a0)
	move.l	#(16 << 16) + 16, B_COUNT(%a0)
	move.w	#0, B_PATD + 6(%a0)
	move.w	PHASE, %d0
	lsl.w	#1, %d0
	and.w	#63, %d0
	move.b	0(%a1, %d0.w), %d1
	ext.w	%d1
	lsl.w	#2, %d1				| -80 .. 80, only darker
	bmi.s	4f
	neg.w	%d1
4:	and.l	#0xFF, %d1
	swap	%d1
	move.l	%d1, B_IINC(%a0)
	move.l	#SRCEN + UPDA1 + UPDA2 + DCOMPEN + SRCSHADE + LFU_S, B_CMD(%a0)
	rts

| The HUD: the scheme's digit, then the clock in seconds (four digits).
draw_hud:
	move.l	12(%a5), %a1
	lea	font(%pc), %a2
	move.w	SCHEME, %d0
	moveq	#0, %d1				| column
	bsr	put_digit
	moveq	#1, %d1
	moveq	#-1, %d0
	bsr	put_digit
	moveq	#2, %d1
	bsr	put_digit
	moveq	#3, %d1
	bsr	put_digit
	moveq	#0, %d2
	move.w	TICKS, %d2
	lsr.w	#2, %d2
	moveq	#7, %d1
1:	divu	#10, %d2
	swap	%d2
	move.w	%d2, %d0
	clr.w	%d2
	swap	%d2
	bsr	put_digit
	subq.w	#1, %d1
	cmp.w	#3, %d1
	bne.s	1b
	rts

| Digit d0 (-1: blank) at column d1 of the HUD bitmap at a1.
put_digit:
	lea	0(%a1, %d1.w), %a3
	moveq	#7, %d3
	tst.w	%d0
	bmi.s	2f
	move.w	%d0, %d4
	lsl.w	#3, %d4
	lea	0(%a2, %d4.w), %a4
1:	move.b	(%a4)+, (%a3)
	addq.l	#8, %a3
	dbra	%d3, 1b
	rts
2:	clr.b	(%a3)
	addq.l	#8, %a3
	dbra	%d3, 2b
	rts

| The back list from its template, with this frame's ship and ball.
build_list:
	move.l	(%a5), %a1
	lea	lists(%pc), %a0
	move.w	BACK, %d0
	mulu	#LIST_BYTES / 16, %d0
	add.w	%d0, %a0
	moveq	#LIST_BYTES / 4 - 1, %d0
1:	move.l	(%a0)+, (%a1)+
	dbra	%d0, 1b
	move.l	(%a5), %a1

	move.w	SHIP_Y, %d0			| ship: YPOS and XPOS
	add.w	%d0, %d0
	add.w	#Y_ORIGIN, %d0
	lsl.w	#3, %d0
	move.w	%d0, SHIP_OBJECT + 6(%a1)
	move.w	SHIP_X, %d0
	add.w	#X_ORIGIN + (2 << 12) + 0x8000, %d0
	move.w	%d0, SHIP_OBJECT + 14(%a1)

	moveq	#32, %d1			| ball: scale 1, or 2.5 with B
	tst.w	BIG_BALL
	beq.s	2f
	moveq	#80, %d1
2:	move.w	%d1, %d0			| HSCALE = VSCALE
	lsl.w	#8, %d0
	or.w	%d1, %d0
	move.w	%d0, BALL_OBJECT + 22(%a1)
	move.w	%d1, %d0
	sub.w	#32, %d0
	move.w	%d0, BALL_OBJECT + 20(%a1)	| REMAINDER: scale - 1 line
	move.w	%d1, %d2			| half the size: scale / 4
	lsr.w	#2, %d2
	move.w	#BALL_CENTRE_Y, %d0
	sub.w	%d2, %d0
	add.w	%d0, %d0
	add.w	#Y_ORIGIN, %d0
	lsl.w	#3, %d0
	addq.w	#1, %d0				| SCALE
	move.w	%d0, BALL_OBJECT + 6(%a1)
	move.w	#BALL_CENTRE_X + X_ORIGIN + (4 << 12) + 0x8000, %d0
	sub.w	%d2, %d0
	move.w	%d0, BALL_OBJECT + 14(%a1)
	rts

| ---- Palette ----
fixed_palette:
	move.w	#0x88FF, CLUT + 2 * TEXT_ENTRY	| white digits
	move.w	#0xF0FF, CLUT + 2 * LAMP_ENTRY
	lea	ship_colours(%pc), %a0
	lea	CLUT + 2 * SHIP_ENTRIES, %a1
	moveq	#15, %d0
1:	move.w	(%a0)+, (%a1)+
	dbra	%d0, 1b
	rts

| The rings' 64 entries: the scheme's colour, dark to bright and back.
scheme_palette:
	lea	scheme_colours(%pc), %a0
	move.w	SCHEME, %d0
	moveq	#0, %d1
	move.b	0(%a0, %d0.w), %d1
	lsl.w	#8, %d1
	lea	CLUT + 2 * RING_ENTRIES, %a1
	moveq	#0, %d0
1:	move.w	%d0, %d2
	cmp.w	#32, %d2
	blt.s	2f
	neg.w	%d2
	add.w	#63, %d2
2:	mulu	#6, %d2
	add.w	#64, %d2
	or.w	%d1, %d2
	move.w	%d2, (%a1)+
	addq.w	#1, %d0
	cmp.w	#64, %d0
	bne.s	1b
	rts

| ---- EEPROM ----
| Sends the low d2 bits of d1, highest first, each with its clock.
eeprom_send:
	subq.w	#1, %d2
1:	move.w	%d1, %d3
	lsr.w	%d2, %d3
	and.w	#1, %d3
	move.w	%d3, EEPROM_DATA
	dbra	%d2, 1b
	rts

| Word d0 into d0.
eeprom_read:
	tst.w	EEPROM_SELECT
	move.w	#0x180, %d1			| READ
	or.w	%d0, %d1
	moveq	#9, %d2
	bsr.s	eeprom_send
	moveq	#0, %d0
	moveq	#15, %d2
1:	tst.w	EEPROM_DATA			| clock out the next bit
	move.w	JOYSTICK, %d3
	lsr.w	#1, %d3
	addx.w	%d0, %d0
	dbra	%d2, 1b
	rts

| d1 into word d0.
eeprom_write:
	move.w	%d1, -(%sp)
	tst.w	EEPROM_SELECT
	move.w	#0x130, %d1			| EWEN
	moveq	#9, %d2
	bsr.s	eeprom_send
	tst.w	EEPROM_SELECT
	move.w	#0x140, %d1			| WRITE
	or.w	%d0, %d1
	moveq	#9, %d2
	bsr.s	eeprom_send
	move.w	(%sp)+, %d1
	moveq	#16, %d2
	bsr.s	eeprom_send
	tst.w	EEPROM_SELECT
	move.w	#0x100, %d1			| EWDS
	moveq	#9, %d2
	bsr.s	eeprom_send
	rts

| ---- Data ----
	.balign	4
| Per buffer set: list, canvas, rings, HUD.
buffer_sets:
	.long	LIST_A, CANVAS_A, RINGS_A, HUD_A
	.long	LIST_B, CANVAS_B, RINGS_B, HUD_B

| Red, orange, yellow, green, cyan, sky, blue, magenta.
scheme_colours:
	.byte	0xF0, 0xF4, 0xFF, 0x4F, 0x0F, 0x08, 0x00, 0x80

lamp_shape:
	.byte	0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C

ship_colours:
	.word	0, 0x0FC0, 0x0FFF, 0xFFFF, 0xF4FF, 0x88FF, 0, 0
	.word	0, 0, 0, 0, 0, 0, 0, 0

	.balign	8
lists:
	object_list	LIST_A, CANVAS_A, RINGS_A, HUD_A
	object_list	LIST_B, CANVAS_B, RINGS_B, HUD_B

	.balign	2
gpu_program:
	.incbin	"showcase_gpu.bin"
gpu_program_end:

	.balign	2
| 64 steps of a sine of amplitude 20.
sine:
	.byte	0, 2, 4, 6, 8, 9, 11, 13, 14, 15, 17, 18, 18, 19, 20, 20
	.byte	20, 20, 20, 19, 18, 18, 17, 15, 14, 13, 11, 9, 8, 6, 4, 2
	.byte	0, -2, -4, -6, -8, -9, -11, -13, -14, -15, -17, -18, -18, -19, -20, -20
	.byte	-20, -20, -20, -19, -18, -18, -17, -15, -14, -13, -11, -9, -8, -6, -4, -2

| The player's ship, 16 x 16 pixels of 4 bits (palette entries 16 to 31).
ship:
	.byte	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
	.byte	0x00, 0x00, 0x00, 0x02, 0x20, 0x00, 0x00, 0x00
	.byte	0x00, 0x00, 0x00, 0x23, 0x32, 0x00, 0x00, 0x00
	.byte	0x00, 0x00, 0x00, 0x23, 0x32, 0x00, 0x00, 0x00
	.byte	0x00, 0x00, 0x02, 0x11, 0x11, 0x20, 0x00, 0x00
	.byte	0x00, 0x00, 0x02, 0x11, 0x11, 0x20, 0x00, 0x00
	.byte	0x00, 0x00, 0x21, 0x11, 0x11, 0x12, 0x00, 0x00
	.byte	0x00, 0x02, 0x11, 0x15, 0x51, 0x11, 0x20, 0x00
	.byte	0x00, 0x21, 0x11, 0x15, 0x51, 0x11, 0x12, 0x00
	.byte	0x02, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x20
	.byte	0x21, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x12
	.byte	0x21, 0x11, 0x12, 0x22, 0x22, 0x21, 0x11, 0x12
	.byte	0x21, 0x11, 0x12, 0x00, 0x00, 0x21, 0x11, 0x12
	.byte	0x02, 0x11, 0x20, 0x00, 0x00, 0x02, 0x11, 0x20
	.byte	0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x44, 0x00
	.byte	0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00

| The ball, 16 x 16 CrY pixels, lit from the top left; 0 outside.
ball:
	.word	0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xF4A8, 0xF4A1, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0x0000, 0x0000, 0xF4BD, 0xF4BF, 0xF4BD, 0xF4B7, 0xF4AF, 0xF4A4, 0xF498, 0xF48B, 0x0000, 0x0000, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0x0000, 0xF4C5, 0xF4CC, 0xF4CF, 0xF4CC, 0xF4C5, 0xF4BB, 0xF4AF, 0xF4A1, 0xF493, 0xF485, 0x0000, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0xF4C5, 0xF4D1, 0xF4DB, 0xF4DF, 0xF4DB, 0xF4D1, 0xF4C5, 0xF4B7, 0xF4A8, 0xF499, 0xF48A, 0xF47B, 0x0000, 0x0000
	.word	0x0000, 0xF4BD, 0xF4CC, 0xF4DB, 0xF4E8, 0xF4EF, 0xF4E8, 0xF4DB, 0xF4CC, 0xF4BD, 0xF4AD, 0xF49D, 0xF48D, 0xF47E, 0xF46E, 0x0000
	.word	0x0000, 0xF4BF, 0xF4CF, 0xF4DF, 0xF4EF, 0xF4FF, 0xF4EF, 0xF4DF, 0xF4CF, 0xF4BF, 0xF4AF, 0xF49F, 0xF48F, 0xF47F, 0xF46F, 0x0000
	.word	0x0000, 0xF4BD, 0xF4CC, 0xF4DB, 0xF4E8, 0xF4EF, 0xF4E8, 0xF4DB, 0xF4CC, 0xF4BD, 0xF4AD, 0xF49D, 0xF48D, 0xF47E, 0xF46E, 0x0000
	.word	0xF4A8, 0xF4B7, 0xF4C5, 0xF4D1, 0xF4DB, 0xF4DF, 0xF4DB, 0xF4D1, 0xF4C5, 0xF4B7, 0xF4A8, 0xF499, 0xF48A, 0xF47B, 0xF46B, 0xF45B
	.word	0xF4A1, 0xF4AF, 0xF4BB, 0xF4C5, 0xF4CC, 0xF4CF, 0xF4CC, 0xF4C5, 0xF4BB, 0xF4AF, 0xF4A1, 0xF493, 0xF485, 0xF476, 0xF467, 0xF457
	.word	0x0000, 0xF4A4, 0xF4AF, 0xF4B7, 0xF4BD, 0xF4BF, 0xF4BD, 0xF4B7, 0xF4AF, 0xF4A4, 0xF498, 0xF48B, 0xF47E, 0xF46F, 0xF461, 0x0000
	.word	0x0000, 0xF498, 0xF4A1, 0xF4A8, 0xF4AD, 0xF4AF, 0xF4AD, 0xF4A8, 0xF4A1, 0xF498, 0xF48D, 0xF482, 0xF475, 0xF468, 0xF45A, 0x0000
	.word	0x0000, 0xF48B, 0xF493, 0xF499, 0xF49D, 0xF49F, 0xF49D, 0xF499, 0xF493, 0xF48B, 0xF482, 0xF477, 0xF46B, 0xF45F, 0xF451, 0x0000
	.word	0x0000, 0x0000, 0xF485, 0xF48A, 0xF48D, 0xF48F, 0xF48D, 0xF48A, 0xF485, 0xF47E, 0xF475, 0xF46B, 0xF460, 0xF454, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0x0000, 0xF47B, 0xF47E, 0xF47F, 0xF47E, 0xF47B, 0xF476, 0xF46F, 0xF468, 0xF45F, 0xF454, 0x0000, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0x0000, 0x0000, 0xF46E, 0xF46F, 0xF46E, 0xF46B, 0xF467, 0xF461, 0xF45A, 0xF451, 0x0000, 0x0000, 0x0000, 0x0000
	.word	0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xF45B, 0xF457, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000

| Digits 0 to 9, 8 x 8 pixels, one byte per row, leftmost pixel in bit 7.
font:
	.byte	0x3C, 0x66, 0x6E, 0x76, 0x66, 0x66, 0x3C, 0x00	| 0
	.byte	0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x00	| 1
	.byte	0x3C, 0x66, 0x06, 0x0C, 0x18, 0x30, 0x7E, 0x00	| 2
	.byte	0x3C, 0x66, 0x06, 0x1C, 0x06, 0x66, 0x3C, 0x00	| 3
	.byte	0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C, 0x00	| 4
	.byte	0x7E, 0x60, 0x7C, 0x06, 0x06, 0x66, 0x3C, 0x00	| 5
	.byte	0x3C, 0x60, 0x7C, 0x66, 0x66, 0x66, 0x3C, 0x00	| 6
	.byte	0x7E, 0x06, 0x0C, 0x18, 0x30, 0x30, 0x30, 0x00	| 7
	.byte	0x3C, 0x66, 0x66, 0x3C, 0x66, 0x66, 0x3C, 0x00	| 8
	.byte	0x3C, 0x66, 0x66, 0x3E, 0x06, 0x0C, 0x38, 0x00	| 9
