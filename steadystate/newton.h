#pragma once
extern int newton_maxit;
int newton();
