#include "console/information/qt/user_page.h"

namespace qv {

UserPage::UserPage(TUserInformation& window, QWidget* parent) : QWidget(parent), window_(window) {}

}  // namespace qv
