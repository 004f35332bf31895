#include "common/presentation/utilisation_graphs.h"

#include "common/presentation/graph_engine.h"

namespace qv {

std::string UtilisationTodayText(const DomainStatistics& statistics) {
  return std::to_string(statistics.todayMin) + " -> " + std::to_string(statistics.todayMax);
}

std::vector<std::string> UtilisationHourTexts(const DomainStatistics& statistics) {
  std::vector<std::string> texts;
  for (int h = 0; h < 24; ++h) {
    texts.push_back("(" + std::to_string(h) + " -> " + std::to_string(h + 1) +
                    "): " + std::to_string(statistics.hourlyMin[h]) + " -> " + std::to_string(statistics.hourlyMax[h]));
  }
  return texts;
}

std::pair<std::shared_ptr<GraphEngine>, std::shared_ptr<GraphEngine>> UtilisationGraphs(
    const DomainStatistics& statistics, const std::string& minimumName, const std::string& maximumName) {
  auto minimum = std::make_shared<GraphEngine>();
  auto maximum = std::make_shared<GraphEngine>();
  for (auto* graph : {minimum.get(), maximum.get()}) {
    graph->ApplyPreset(0);
    std::vector<std::string>& labels = graph->EnsureTimeLabels();
    labels.push_back("0");
    for (int i = 1; i <= 24; ++i) labels.push_back(std::to_string(i - 1) + " -> " + std::to_string(i));
  }
  minimum->SetName(minimumName);
  maximum->SetName(maximumName);
  for (int i = 1; i <= 24; ++i) {
    minimum->AddPoint(i, statistics.hourlyMin[i - 1]);
    maximum->AddPoint(i, statistics.hourlyMax[i - 1]);
  }
  for (auto* graph : {minimum.get(), maximum.get()}) {
    // The preset writes dates on the X axis; the hours take their labels.
    graph->SetTimeFormatKind(GraphEngine::kFormatLabel);
    graph->SetValueFormatKind(GraphEngine::kFormatNumber);
    graph->SetXCaption("Hour");
    graph->SetYCaption("Count");
    graph->SetLayoutCounts(10, 0);
    graph->SetGraphType(5);
    graph->SetPointRange(0, 0);
    graph->SetShowXDescription(true);
  }
  return {maximum, minimum};
}

}  // namespace qv
