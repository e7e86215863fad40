// Statistics of writing and mood: the client, the report and what the page derives from it, and the page.
export * from './types';
export { StatsClient, statsClient, statisticsSearch, type StatisticsRequest } from './stats-client';
export { readStatisticsReport } from './report-reader';
export { statisticsReportQuery, STATISTICS_STALE_TIME } from './report-query';
export { statsPeriods, periodRange, periodRequest, browserTimeZone, localDayString, DEFAULT_PERIOD_ID } from './periods';
export {
  formatInteger,
  formatDecimal,
  formatCompact,
  formatPercent,
  formatSignedPercent,
  formatDayShort,
  formatDayNumeric,
  formatRange,
  formatRangeDays,
  formatHour,
  formatHourRange,
  parseDay,
  weekdayAbbreviations,
  weekdayNames,
  weekdayOfDay,
  weekdayName,
  weekdayAbbreviation,
} from './format';
export { moodTitle, moodLabelColor, moodValueColor, moodToneValues, moodScaleLabels } from './mood-scale';
export {
  isActivePoint,
  isDayView,
  chartAverage,
  dayTickInterval,
  HOURLY_TICK_INTERVAL,
  showsDots,
  animatesSeries,
  moodTone,
  periodInsights,
  tempoComparison,
  focusDayPoint,
  describeFocusDay,
  focusDayFigures,
  peakHour,
  activeHourCount,
  intensityBadgeStyle,
  heatColor,
  toneColor,
  calendarWeeks,
  moodDistributionRows,
  moodSeriesName,
  barPercent,
  type IntensityBadgeStyle,
  type MoodDistributionRow,
} from './derivations';
export { StatisticsScreen, type StatisticsScreenProps } from './StatisticsScreen';
export { StatsSkeleton } from './views/StatsSkeleton';
export { statsErrorMessage } from './views/StatsErrorCard';
export { PeriodSelector, type PeriodSelectorProps } from './views/PeriodSelector';
export { StatsOverviewStrip, StatsOverviewSkeleton } from './views/StatsOverviewStrip';
export { PeriodPulseCard, type PeriodPulseCardProps } from './views/PeriodPulseCard';
export { FocusDayCard, type FocusDayCardProps } from './views/FocusDayCard';
export { WordsChart, type DayChartProps } from './views/WordsChart';
export { NotesChart } from './views/NotesChart';
export { HourlyChart, type HourlyChartProps, type HourlyMode } from './views/HourlyChart';
export { MoodChart, type MoodChartProps } from './views/MoodChart';
export { MoodSpectrumCard } from './views/MoodSpectrumCard';
export { MoodContextCard } from './views/MoodContextCard';
export { ActivityCalendar, calendarCellLabel } from './views/ActivityCalendar';
export { BestDaysCard } from './views/BestDaysCard';
export { WeekdayRhythmCard } from './views/WeekdayRhythmCard';
export { ReportView } from './views/ReportView';
export { StatsErrorCard } from './views/StatsErrorCard';
export { FocusDayContext, useFocusDay, type FocusDayValue } from './views/focus-context';
