#pragma once

constexpr double SCALE_UNDEFINED = 3.4028234663852886e38;
void computeTransitionTimes();
void computeElasticities();
int computeConcentrationControl();
void computeFluxControl();
void scaleControlAnalysis();
int isEquilibrium();
